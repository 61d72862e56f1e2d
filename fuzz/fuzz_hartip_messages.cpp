// Any bytes from a HART-IP server, as a TCP stream in chunks the input chooses
// and as one datagram: reading never goes out of bounds, every message taken
// is sound (version 1, a known type, its byte count its own length and within
// the largest message) and comes back byte for byte when encoded again, and
// the stream's messages are its leading bytes in order. The same bytes then
// answer the requests of a HART-IP link: whatever they hold, the link either
// answers a request, leaves it unanswered or fails it with a LinkError, and
// after a stream it cannot read it opens a new connection and goes on.
#include "hart/hart_frame.h"
#include "hart/hartip_address.h"
#include "hart/hartip_header.h"
#include "hart/hartip_link.h"
#include "hart/hartip_transport.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <deque>

namespace {

void check_message(const hartip::Message &m)
{
    if (m.header.version != hartip::VERSION || int(m.header.byte_count) != hartip::HEADER_LENGTH + int(m.body.size())
        || m.header.byte_count > hartip::MAX_MESSAGE_LENGTH || !hartip::header_fault(m.header).isEmpty())
        std::abort();
}

QByteArray encoded(const hartip::Message &m)
{
    return hartip::encode(hartip::MessageType(m.header.type), hartip::MessageId(m.header.id), m.header.sequence, m.body,
                          m.header.status);
}

// Chunks of 1 to 16 bytes, their lengths taken from the bytes themselves.
int chunk_length(const QByteArray &all, int at)
{
    return 1 + (static_cast<unsigned char>(all[at]) & 0x0F);
}

// A gateway whose stream is the input: it answers the session's own messages
// itself, and the requests with the input's bytes as they come. A message
// whose chunk starts with a byte of bit 7 set is given the sequence number
// of the request, so that the input reaches the link's judging of replies.
class InputStream : public HartIpTransport {
public:
    explicit InputStream(const QByteArray &input) : input_(input) {}

    void connect(qint64) override
    {
        if (++connections_ > MAX_CONNECTIONS)
            throw LinkError("too many connections");
        reader_ = hartip::StreamReader{};
        open_ = true;
    }
    void send(const QByteArray &message) override
    {
        if (!open_)
            throw ConnectionLost("closed");
        const auto header = hartip::decode_header(message);
        if (!header)
            std::abort();
        if (header->id == quint8(hartip::MessageId::TokenPassingPdu))
            request_ = header->sequence;
        else
            own_.push_back(hartip::Message{
                {hartip::VERSION, quint8(hartip::MessageType::Response), header->id, 0, header->sequence, 0},
                message.mid(hartip::HEADER_LENGTH)});
    }
    std::optional<hartip::Message> receive(qint64) override
    {
        if (!open_)
            throw ConnectionLost("closed");
        if (!own_.empty()) {
            hartip::Message m = own_.front();
            own_.pop_front();
            return m;
        }
        while (at_ < input_.size()) {
            const bool answering = static_cast<unsigned char>(input_[at_]) & 0x80;
            const int length = chunk_length(input_, at_);
            reader_.add(input_.mid(at_, length));
            at_ += length;
            if (auto m = next_stream_message(reader_, address_)) {
                check_message(*m);
                if (answering)
                    m->header.sequence = request_;
                return m;
            }
        }
        return std::nullopt;
    }
    void disconnect() override { open_ = false; }
    int buffered() const override { return reader_.buffered(); }

private:
    static constexpr int MAX_CONNECTIONS = 64;
    const QByteArray &input_;
    HartIpAddress address_ = parse_hartip_address(QStringLiteral("hartip://fuzz"));
    hartip::StreamReader reader_;
    std::deque<hartip::Message> own_;
    int at_ = 0;
    int connections_ = 0;
    bool open_ = false;
    quint16 request_ = 0;
};

void exercise_link(const QByteArray &all)
{
    const QByteArray request = hart::long_frame(QByteArray::fromHex("a6c1a40102"), 3, {});
    try {
        HartIpLink link(parse_hartip_address(QStringLiteral("hartip://fuzz")), HartIpTimeouts{}, {},
                        std::make_unique<InputStream>(all));
        for (int i = 0; i < 8; ++i) {
            link.set_request_repeat(hart::Repeat::Read);
            try {
                link.write_all(request);
                const LinkReply reply = link.read_reply(hart::MAX_REPLY_BYTES);
                if (reply.parsed.status == hart::ReplyStatus::Ok && reply.parsed.data.size() > reply.bytes.size())
                    std::abort();
            } catch (const LinkError &) {
                // A failed request; the next one opens a new session.
            }
        }
    } catch (const LinkError &) {
        // The session did not open.
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The link's keep-alive timer needs an application on the thread.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray all(reinterpret_cast<const char *>(bytes), static_cast<int>(size));

    QString fault;
    if (const auto m = hartip::datagram_message(all, &fault)) {
        check_message(*m);
        if (encoded(*m) != all || !fault.isEmpty())
            std::abort();
    } else if (fault.isEmpty()) {
        std::abort();
    }

    hartip::StreamReader reader;
    QByteArray taken;
    int i = 0;
    while (i < all.size()) {
        const int length = chunk_length(all, i);
        reader.add(all.mid(i, length));
        i += length;
        while (const auto m = reader.next()) {
            check_message(*m);
            taken += encoded(*m);
        }
    }
    if (!all.startsWith(taken))
        std::abort();

    exercise_link(all);
    return 0;
}
