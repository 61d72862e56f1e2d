#pragma once

#include "devices/vortex_codec.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>

// Variants of the shipped command layout file, written to a temporary folder.
class LayoutFiles {
public:
    // The shipped file changed by `edit`, saved under `name`; returns its path.
    QString variant(const QString &name, const std::function<void(QJsonObject &)> &edit)
    {
        QFile shipped(SPEC_PATH());
        shipped.open(QIODevice::ReadOnly);
        QJsonObject root = QJsonDocument::fromJson(shipped.readAll()).object();
        edit(root);
        const QString path = dir_.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(QJsonDocument(root).toJson());
        return path;
    }
    QString missing() const { return dir_.filePath("missing.json"); }

private:
    QTemporaryDir dir_;
};

// Changes one member several levels down: edit_path(root, {"commands", "149", "subcodes"}, f).
inline void edit_path(QJsonObject &object, QStringList path, const std::function<void(QJsonValueRef)> &edit)
{
    const QString key = path.takeFirst();
    if (path.isEmpty()) {
        edit(object[key]);
        return;
    }
    QJsonObject inner = object.value(key).toObject();
    edit_path(inner, path, edit);
    object[key] = inner;
}
