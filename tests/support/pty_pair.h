#pragma once

#include <QByteArray>
#include <QString>
#include <termios.h>

// A pseudo-terminal for tests of the real serial link: the test plays the
// instrument on the master side, the link opens the slave by its name. As a
// Terminal it keeps a new terminal's settings (lines, echo on): the test types
// on the master side and reads there what the terminal shows.
class PtyPair {
public:
    enum class Settings { Raw, Terminal };
    explicit PtyPair(Settings settings = Settings::Raw);
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    QString slave_name() const { return slave_name_; }
    // The terminal's settings as a program on the slave side sees them, and
    // as another program may have left them.
    termios settings() const;
    void set_settings(const termios &settings);
    void write(const QByteArray &bytes);
    // What the link wrote, waiting up to timeout_ms for the first byte.
    QByteArray read_available(int timeout_ms = 1000);

private:
    int master_ = -1;
    int slave_keepalive_ = -1;
    QString slave_name_;
};
