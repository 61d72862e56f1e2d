#pragma once

#include "hart/hart_frame.h"

#include <QByteArray>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace hart {

// What one read has received for the request just written, and where the
// reply to it lies. Bytes are judged by what they are, never by when the
// program happened to take them: taking them says only that they had arrived
// by then, and, since the line carries at most one character per character
// time, that each earlier byte had arrived at least one character time before
// the next.
// - A frame whose delimiter surely arrived while the request was still on the
//   line is not the reply (an instrument answers only once the request has
//   ended): once whole, it is dropped, and so are the bytes before the request's
//   end that start no frame. A frame start that has not finished is kept.
// - The reply is the frame that answers the request (see reply_end). When a
//   second answering frame with other contents follows, the later one is the
//   reply: the earlier one was a late copy of the reply to an earlier request.
//   A second frame with the same contents is a copy of this reply and is left
//   over. So the read is complete at a reply only once no further answering
//   frame is still arriving.
// - A reply whose frame, delimiter to checksum, came in a single take may, for
//   all the program can tell, have come while the request was on the line: it
//   is held until `hold_us` after the request's end, and stands then unless a
//   later answering frame has taken its place.
// - Without a reply, the read is complete once `max_bytes` have come after the
//   last whole frame: frames skipped before the reply do not count.
class ReplyReception {
public:
    ReplyReception(QByteArray request, qint64 request_end_us, qint64 character_us, int max_bytes,
                   qint64 hold_us);

    // Bytes taken from the port, none at all when the port had nothing;
    // `taken_us` was read on the link's clock after taking them.
    void add(const QByteArray &bytes, qint64 taken_us);

    bool complete() const { return complete_; }
    // Whether a reply is held while a later answering frame may still come.
    bool holding() const { return holding_; }
    // Whether any byte has been kept that may belong to a reply.
    bool begun() const { return !kept_.isEmpty(); }

    // What the read returns: the bytes up to the end of the reply, or up to
    // `max_bytes` after the skipped frames, or everything kept.
    QByteArray reply() const { return kept_.mid(reply_from_, reply_to_ - reply_from_); }
    // The reply to the request in reply(), as parse_reply finds it there.
    ParsedReply parsed() const;
    // Bytes dropped because they came while the request was on the line.
    QByteArray dropped_early() const { return received_.left(dropped_); }
    // Bytes dropped ahead of a later answering frame.
    QByteArray superseded() const { return kept_.left(reply_from_); }
    // Bytes received after the end of the read.
    QByteArray left_over() const { return kept_.mid(reply_to_); }

private:
    void judge();

    QByteArray request_;
    qint64 request_end_us_;
    qint64 character_us_;
    int max_bytes_;
    qint64 hold_us_;
    qint64 now_us_ = 0;

    QByteArray received_;
    std::vector<qint64> arrived_by_us_;   // per byte: it had surely arrived by then
    std::vector<int> take_of_;            // per byte: which take brought it
    int takes_ = 0;
    int dropped_ = 0;
    QByteArray kept_;
    int reply_from_ = 0;
    int reply_to_ = 0;
    std::optional<ParsedReply> found_;   // the reply in [reply_from_, reply_to_), when there is one
    bool holding_ = false;
    bool complete_ = false;
};

} // namespace hart
