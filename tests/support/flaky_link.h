#pragma once

#include "hart/forwarding_link.h"

#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <set>

// Passes each exchange to another link, except that the exchanges numbered in
// `silent` (counting from 0) go unanswered (nothing is sent, the read is empty)
// and from exchange `break_at` on every write fails as a lost port does.
// Like any link it is used by one thread at a time; it also records which.
// `on_read` is called after each read, on the reading thread.
class FlakyLink : public ForwardingLink {
public:
    explicit FlakyLink(std::shared_ptr<HartLink> inner) : ForwardingLink(std::move(inner)) {}

    void write_all(const QByteArray &bytes) override
    {
        threads.insert(QThread::currentThread());
        const int number = exchanges++;
        if (break_at && number >= *break_at)
            throw LinkError("Ошибка записи в порт: устройство отключено");
        unanswered_ = silent.count(number) > 0;
        if (!unanswered_)
            ForwardingLink::write_all(bytes);
    }
    LinkReply read_reply(int max_bytes) override
    {
        LinkReply reply = unanswered_ ? LinkReply() : ForwardingLink::read_reply(max_bytes);
        if (on_read)
            on_read();
        return reply;
    }
    void pause(qint64 us) override
    {
        threads.insert(QThread::currentThread());
        ForwardingLink::pause(us);
    }
    void settle() override
    {
        threads.insert(QThread::currentThread());
        ForwardingLink::settle();
    }

    std::set<int> silent;
    std::optional<int> break_at;
    std::function<void()> on_read;
    int exchanges = 0;
    std::set<QThread *> threads;   // every thread that wrote or waited through it

private:
    bool unanswered_ = false;
};
