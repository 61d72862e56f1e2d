#pragma once

#include "hart/forwarding_link.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <memory>

// Answers each request `delay_ms` late, as a slow line or gateway does, and
// says whether a reply has come back and on which thread it was asked for.
class SlowLink : public ForwardingLink {
public:
    SlowLink(std::shared_ptr<HartLink> inner, int delay_ms) : ForwardingLink(std::move(inner)), delay_ms_(delay_ms) {}

    void write_all(const QByteArray &bytes) override
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++writes_on_gui_thread;
        ForwardingLink::write_all(bytes);
        ++requests;
    }
    LinkReply read_reply(int max_bytes) override
    {
        QThread::msleep(delay_ms_);
        LinkReply reply = ForwardingLink::read_reply(max_bytes);
        ++replies;
        return reply;
    }

    std::atomic<int> writes_on_gui_thread{0};
    std::atomic<int> requests{0};
    std::atomic<int> replies{0};

private:
    int delay_ms_;
};
