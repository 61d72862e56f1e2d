// The layout file loader on arbitrary file contents, then the loaded file's
// commands and field lists as the driver would use them. Only the loader's and
// the codec's errors may escape; nothing is read out of bounds.
#include "devices/vortex_codec.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace {

// One file per fuzzing process, rewritten for every input.
const QString &file_path()
{
    static const QString path = [] {
        const QString p = QDir(QDir::tempPath())
                              .filePath(QStringLiteral("fuzz_load_spec_%1.json").arg(qint64(getpid())));
        std::atexit([] { QFile::remove(file_path()); });
        return p;
    }();
    return path;
}

template <typename Run>
void guarded(Run run)
{
    try {
        run();
    } catch (const std::runtime_error &) {   // SpecError, CodecError
    }
}

void use_list(const Spec &layouts, const QJsonValue &list)
{
    if (!list.isArray())
        return;
    guarded([&] { decode_fields(list.toArray(), QByteArray("\x00\x31\x05\x3f\x80\x00\x00\x5a", 8), layouts.enums); });
    guarded([&] { decode_fields(list.toArray(), QByteArray(), layouts.enums); });
    guarded([&] { encode_fields(list.toArray(), {}, layouts.enums); });
}

void use_command(const Spec &layouts, const QJsonObject &entry)
{
    use_list(layouts, entry.value("request"));
    use_list(layouts, entry.value("reply"));
    for (const QJsonValue &t : entry.value("transactions").toArray()) {
        use_list(layouts, t.toObject().value("request"));
        use_list(layouts, t.toObject().value("reply"));
    }
    const QJsonObject subcodes = entry.value("subcodes").toObject();
    for (auto it = subcodes.begin(); it != subcodes.end(); ++it)
        use_list(layouts, it.value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    {
        QFile file(file_path());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(bytes), qint64(size));
    }
    guarded([] {
        const Spec layouts = load_spec(file_path());
        for (const auto &entry : layouts.response_codes)
            describe_response_code(int(entry.first & 0xFF), layouts.response_codes);
        for (const char *number : {"144", "149", "164", "165", "201", "202", "-1", "x"})
            guarded([&] { use_command(layouts, layouts.command(QString::fromLatin1(number))); });
        guarded([&] { layouts.command(qint64(202)); });
    });
    return 0;
}
