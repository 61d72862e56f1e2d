#include "loop.h"

namespace sim {

void Loop::add(std::shared_ptr<Instrument> instrument)
{
    instruments_.push_back(std::move(instrument));
}

// Every instrument hears the request; addresses are unique on the loop, so at
// most one of them answers.
QList<Transmission> Loop::respond(const QByteArray &request)
{
    QList<Transmission> answer;
    for (const auto &instrument : instruments_) {
        QList<Transmission> own = instrument->respond(request);
        if (!own.isEmpty())
            answer = own;
    }
    return answer;
}

void Loop::set_time(std::chrono::microseconds at)
{
    for (const auto &instrument : instruments_)
        instrument->set_time(at);
}

} // namespace sim
