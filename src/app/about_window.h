#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QUrl>

class QSettings;
class LinkLabel;

// The maker's contact data shown in the About window, from the settings.
struct Contacts {
    QUrl site;
    QString email;
    QString phone;
};

// "О программе": the program's name, what it is for and the maker's contacts,
// modal over the main window.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    AboutWindow(const Contacts &contacts, QWidget *owner);

    // The settings' contact data, or neutral defaults of our own where none are set.
    static Contacts contacts_from(QSettings &settings);
    // Where the window goes over its owner: centred across, a third down,
    // divisions rounded down, never left of or above the screen's origin.
    static QPoint placement(const QRect &owner, const QSize &size);

    // Lays the window out, places it over the owner and takes the input until closed.
    void show_over(QWidget *owner);

    static LinkLabel *_make_link(QWidget *parent, const QString &text, const QUrl &url);
};
