// The user guide as HTML pages beside the program: each page.md of the guide's
// folder becomes page.html, its links to other pages following it, and the
// pictures are copied. Markdown is read the way Qt reads it, so a page looks
// the same in a browser as in a Qt text view.
//
// usage: guide_html GUIDE_DIR OUTPUT_DIR

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextDocument>
#include <cstdio>

namespace {

// Laid out for reading on a laptop and in a window beside the program.
const QString STYLE = QStringLiteral(
    "<style>body { max-width: 60em; margin: 1em auto !important; padding: 0 1em; font-family: sans-serif !important;"
    " font-size: 12pt !important; }\n"
    "h1, h2, h3 { margin-top: 1.2em !important; margin-bottom: 0.4em !important; }\n"
    "img { max-width: 100%; height: auto; border: 1px solid #bbb; }\n"
    "table { border-collapse: collapse; } td, th { padding: 2px 6px; }</style>\n");

bool fail(const QString &what)
{
    std::fprintf(stderr, "guide_html: %s\n", qPrintable(what));
    return false;
}

// The page's title: its first heading.
QString title_of(const QString &markdown)
{
    static const QRegularExpression heading(QStringLiteral("^#\\s+(.+)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = heading.match(markdown);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

QString page_html(const QString &markdown)
{
    QTextDocument document;
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    const QString title = title_of(markdown);
    document.setMetaInformation(QTextDocument::DocumentTitle,
                                title.contains(QStringLiteral("Tarvolen")) ? title : title + QStringLiteral(" — Tarvolen"));
    QString html = document.toHtml();
    // Links between pages go to the pages made here; links elsewhere stay.
    static const QRegularExpression page_link(QStringLiteral("href=\"([^\":/#]+)\\.md(#[^\"]*)?\""));
    html.replace(page_link, QStringLiteral("href=\"\\1.html\\2\""));
    html.replace(QStringLiteral("<html>"), QStringLiteral("<html lang=\"ru\">"));
    html.replace(QStringLiteral("</head>"), STYLE + QStringLiteral("</head>"));
    return html;
}

bool write_page(const QFileInfo &source, const QDir &out)
{
    QFile in(source.filePath());
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(source.filePath()));
    QFile page(out.filePath(source.completeBaseName() + QStringLiteral(".html")));
    if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("cannot write %1").arg(page.fileName()));
    const QByteArray html = page_html(QString::fromUtf8(in.readAll())).toUtf8();
    return page.write(html) == html.size() || fail(QStringLiteral("cannot write %1").arg(page.fileName()));
}

// The pages and pictures made before: a page or a picture taken out of the
// guide leaves none behind.
bool clear(const QDir &out)
{
    if (!out.mkpath(QStringLiteral("pictures")))
        return fail(QStringLiteral("cannot make %1/pictures").arg(out.path()));
    bool ok = true;
    for (const QString &name : out.entryList({QStringLiteral("*.html")}, QDir::Files))
        ok = QFile::remove(out.filePath(name)) && ok;
    const QDir pictures(out.filePath(QStringLiteral("pictures")));
    for (const QString &name : pictures.entryList({QStringLiteral("*.png")}, QDir::Files))
        ok = QFile::remove(pictures.filePath(name)) && ok;
    return ok || fail(QStringLiteral("cannot clear %1").arg(out.path()));
}

bool copy_pictures(const QDir &guide, const QDir &out)
{
    const QDir pictures(guide.filePath(QStringLiteral("pictures")));
    for (const QFileInfo &picture : pictures.entryInfoList({QStringLiteral("*.png")}, QDir::Files)) {
        if (!QFile::copy(picture.filePath(), out.filePath(QStringLiteral("pictures/") + picture.fileName())))
            return fail(QStringLiteral("cannot copy %1").arg(picture.filePath()));
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Text layout needs fonts, and fonts a platform; no window is opened.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        fail(QStringLiteral("usage: guide_html GUIDE_DIR OUTPUT_DIR"));
        return 2;
    }
    const QDir guide(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    bool ok = clear(out);
    for (const QFileInfo &source : guide.entryInfoList({QStringLiteral("*.md")}, QDir::Files))
        ok = write_page(source, out) && ok;
    ok = copy_pictures(guide, out) && ok;
    return ok ? 0 : 1;
}
