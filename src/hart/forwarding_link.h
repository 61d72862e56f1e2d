#pragma once

#include "hart/hart_link.h"

#include <memory>

// A link that passes everything to another: the base of the links that watch
// or shape what crosses a link, which override only what they watch. It holds
// the other link, or only refers to it when the other's owner keeps it.
class ForwardingLink : public HartLink {
public:
    explicit ForwardingLink(std::shared_ptr<HartLink> inner) : held_(std::move(inner)), inner_(*held_) {}
    explicit ForwardingLink(HartLink &inner) : inner_(inner) {}

    void write_all(const QByteArray &bytes) override { inner_.write_all(bytes); }
    LinkReply read_reply(int max_bytes) override { return inner_.read_reply(max_bytes); }
    void pause(qint64 us) override { inner_.pause(us); }
    void settle() override { inner_.settle(); }
    hart::RetryLimits retry_limits() const override { return inner_.retry_limits(); }
    void set_request_repeat(hart::Repeat repeat) override { inner_.set_request_repeat(repeat); }
    void close() override { inner_.close(); }

private:
    std::shared_ptr<HartLink> held_;
    HartLink &inner_;
};
