#include "utils/system_error.h"

#include <cerrno>
#include <map>

namespace {

const std::map<int, const char *> &system_error_texts()
{
    static const std::map<int, const char *> texts{
        {EPERM, "операция не разрешена"},
        {ENOENT, "нет такого файла или устройства"},
        {EINTR, "вызов прерван"},
        {EIO, "ошибка ввода-вывода"},
        {ENXIO, "нет такого устройства или адреса"},
        {EBADF, "неверный дескриптор файла"},
        {EAGAIN, "ресурс временно недоступен"},
        {ENOMEM, "не хватает памяти"},
        {EACCES, "доступ запрещён"},
        {EBUSY, "устройство или ресурс заняты"},
        {EEXIST, "файл уже есть"},
        {ENODEV, "нет такого устройства"},
        {ENOTDIR, "это не папка"},
        {EISDIR, "это папка"},
        {EINVAL, "недопустимый параметр"},
        {ENFILE, "в системе открыто слишком много файлов"},
        {EMFILE, "открыто слишком много файлов"},
        {ENOTTY, "устройство не поддерживает эту операцию"},
        {EFBIG, "файл слишком велик"},
        {ENOSPC, "на диске нет места"},
        {EROFS, "файловая система только для чтения"},
        {EPIPE, "канал закрыт"},
        {ENAMETOOLONG, "слишком длинное имя файла"},
        {ETIMEDOUT, "время ожидания истекло"},
    };
    return texts;
}

} // namespace

QString system_error_text(int code)
{
    const auto &texts = system_error_texts();
    const auto found = texts.find(code);
    if (found == texts.end())
        return QStringLiteral("системная ошибка %1").arg(code);
    return QString::fromUtf8(found->second);
}

QString russian_error_text(const QString &reported)
{
    const std::optional<int> code = reported_error_code(reported);
    return code ? system_error_text(*code) : reported;
}
