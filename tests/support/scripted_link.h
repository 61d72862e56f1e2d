#pragma once

#include "hart/hart_link.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <deque>

// A link that answers with replies queued by the test, in order, and records
// every frame written. With nothing queued a read returns no bytes at once.
class ScriptedLink : public HartLink {
public:
    void queue_reply(const QByteArray &reply) { replies_.push_back(reply); }
    // The next write throws LinkError with this text.
    void fail_next_write(const QString &message) { write_failure_ = message; }

    void write_all(const QByteArray &bytes) override;
    // The reply is looked for in the queued bytes as a real link does.
    LinkReply read_reply(int max_bytes) override;
    // Waits as asked, in real time, and records it.
    void pause(qint64 us) override;
    // Its replies are all in the queue: none can come late.
    void settle() override {}
    hart::RetryLimits retry_limits() const override { return limits; }
    void close() override {}

    QList<QByteArray> writes;
    QList<qint64> pauses;
    hart::RetryLimits limits;

private:
    std::deque<QByteArray> replies_;
    QByteArray request_;
    QString write_failure_;
};

// A slave reply frame built byte by byte for tests: `preambles` × FF, delimiter
// 0x86 (5 address bytes) or 0x06 (1 byte), address, command, byte count,
// response code, device status, data, checksum.
QByteArray reply_frame(const QByteArray &address, int command, const QByteArray &data,
                       int response_code = 0, int device_status = 0, int preambles = 5);

// A burst frame (delimiter 0x81, long address) with response code and status 0.
QByteArray burst_frame(const QByteArray &address, int command, const QByteArray &data);

// Bytes from hexadecimal text with any blanks: "ff 82 00".
QByteArray hex(const char *text);
