#pragma once

#include "log_recorder.h"
#include "scripted_link.h"

#include <memory>

// A driver on a scripted link whose next read returns one reply frame to
// `command` with `data`, for replies the simulator would never send.
template <typename Driver>
struct ScriptedMeter {
    ScriptedMeter(int command, const QByteArray &data)
        : link(std::make_shared<ScriptedLink>()), device(hex("c1 a4 00 12 34"), link, log.callback())
    {
        link->queue_reply(reply_frame(hex("81 a4 00 12 34"), command, data));
    }
    std::shared_ptr<ScriptedLink> link;
    LogRecorder log;
    Driver device;
};
