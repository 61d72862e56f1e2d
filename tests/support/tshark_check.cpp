#include "tshark_check.h"

#include <QProcess>

namespace {

constexpr int TSHARK_WAIT_MS = 60000;
// Expert information at this level or above is a problem ("Warning", "Error").
constexpr qulonglong WARNING_SEVERITY = 0x00600000;

QStringList values(const QString &field)
{
    return field.isEmpty() ? QStringList() : field.split(QLatin1Char('|'));
}

} // namespace

TsharkView read_with_tshark(const QString &pcap, quint16 port)
{
    QStringList arguments{"-r", pcap};
    for (const char *protocol : {"ip", "tcp", "udp"})
        arguments << "-o" << QStringLiteral("%1.check_checksum:TRUE").arg(protocol);
    for (const char *transport : {"tcp", "udp"})
        arguments << "-d" << QStringLiteral("%1.port==%2,hart_ip").arg(transport).arg(port);
    arguments << "-T" << "fields" << "-E" << "occurrence=a" << "-E" << "aggregator=|";
    // In this order: the columns read below.
    for (const char *field : {"frame.number", "hart_ip.message_type", "hart_ip.message_id", "hart_ip.transaction_id",
                              "hart_ip.pt.command", "_ws.malformed", "_ws.expert.severity", "_ws.expert.message",
                              "hart_ip.version"})
        arguments << "-e" << field;
    QProcess tshark;
    tshark.start(QStringLiteral("tshark"), arguments);
    TsharkView view;
    if (!tshark.waitForFinished(TSHARK_WAIT_MS) || tshark.exitStatus() != QProcess::NormalExit
        || tshark.exitCode() != 0) {
        view.error = QStringLiteral("tshark: %1 %2").arg(tshark.errorString(),
                                                           QString::fromUtf8(tshark.readAllStandardError()));
        return view;
    }
    const QStringList lines = QString::fromUtf8(tshark.readAllStandardOutput()).split(QLatin1Char('\n'),
                                                                                      Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 9)
            continue;
        ++view.packets;
        const QStringList types = values(fields[1]);
        const QStringList ids = values(fields[2]);
        const QStringList sequences = values(fields[3]);
        const QStringList versions = values(fields[8]);
        // A PDU request and its reply carry one command each; other messages none.
        QStringList commands = values(fields[4]);
        if (types.isEmpty())
            ++view.packets_without_hartip;
        for (int k = 0; k < types.size(); ++k) {
            TsharkMessage message;
            message.type = types[k].toInt(nullptr, 0);
            message.id = ids.value(k, QStringLiteral("-1")).toInt(nullptr, 0);
            message.sequence = sequences.value(k, QStringLiteral("-1")).toInt(nullptr, 0);
            message.version = versions.value(k, QStringLiteral("-1")).toInt(nullptr, 0);
            if (message.id == 3 && !commands.isEmpty())
                message.command = commands.takeFirst().toInt(nullptr, 0);
            view.messages << message;
        }
        if (!fields[5].isEmpty())
            view.problems << QStringLiteral("packet %1 malformed").arg(fields[0]);
        const QStringList severities = values(fields[6]);
        const QStringList texts = values(fields[7]);
        for (int k = 0; k < severities.size(); ++k)
            if (severities[k].toULongLong(nullptr, 0) >= WARNING_SEVERITY)
                view.problems << QStringLiteral("packet %1: %2").arg(fields[0], texts.value(k));
    }
    return view;
}

QString describe(const TsharkMessage &message)
{
    return QStringLiteral("version %5 type %1 id %2 seq %3 command %4")
        .arg(message.type)
        .arg(message.id)
        .arg(message.sequence)
        .arg(message.command ? QString::number(*message.command) : QStringLiteral("-"))
        .arg(message.version);
}
