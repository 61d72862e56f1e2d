#pragma once

#include <QThread>

#include "app/root_app.h"
#include "hart/forwarding_link.h"
#include "hart/hartip_address.h"
#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "devices/vortex_exp_device.h"
#include "guis/journal_window.h"
#include "guis/log_pane.h"
#include "guis/operation_bar.h"
#include "log_recorder.h"
#include "settle.h"
#include "sim_link.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <map>
#include <memory>

// «Подключить», and the wait until the search has ended and what it found
// is listed (30 s at most).
inline void connect_and_wait(RootApp &window)
{
    window.connect_and_detect();
    QVERIFY2(QTest::qWaitFor([&window] { return !window.connecting(); }, 30000), "the search has not ended");
}

// A link to a simulated instrument that remembers whether the window closed
// it and whether every request was written under the wait cursor.
class WatchedLink : public ForwardingLink {
public:
    explicit WatchedLink(std::shared_ptr<sim::Instrument> instrument)
        : ForwardingLink(std::make_shared<sim::SimLink>(std::move(instrument)))
    {
    }
    explicit WatchedLink(std::shared_ptr<sim::Loop> loop) : ForwardingLink(std::make_shared<sim::SimLink>(std::move(loop)))
    {
    }
    void write_all(const QByteArray &bytes) override
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++writes_on_gui_thread;
        ForwardingLink::write_all(bytes);
    }
    void close() override
    {
        closed = true;
        ForwardingLink::close();
    }

    bool closed = false;
    int writes_on_gui_thread = 0;   // the window would freeze meanwhile
};

// Clicks «Отмена» as soon as the operation bar comes to step `at` with a
// text that holds `text`: the step's transactions are not sent.
inline void cancel_at(RootApp &window, int at, const QString &text = {})
{
    QProgressBar *bar = window.operation_bar->progress_bar();
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&window, at, text](int value) {
        if (value == at && window.operation_bar->text_label()->text().contains(text)
            && window.operation_bar->cancel_button()->isEnabled())
            window.operation_bar->cancel_button()->click();
    });
}

// A screen that records what the window asks of it. With `offer_read_all`
// false it offers read_device_info instead; a service screen also offers the
// full read.
class RecordingScreen : public ReaderFrame {
    Q_OBJECT
public:
    RecordingScreen(QWidget *parent, std::shared_ptr<BaseDevice> driver)
        : ReaderFrame(parent), driver(std::move(driver)), log_(new LogPane(this))
    {
        (new QVBoxLayout(this))->addWidget(log_);
    }

    LogPane *log() const override { return log_; }
    bool offers_read_all() const override { return offer_read_all; }
    void read_all() override { record(QStringLiteral("read_all")); }
    bool offers_read_device_info() const override { return true; }
    void read_device_info() override { record(QStringLiteral("read_device_info")); }
    bool offers_read_all_and_save() const override { return service; }
    void read_all_and_save() override { record(QStringLiteral("read_all_and_save")); }
    Reading reading() const override { return reading_now; }

    // Each call with the log pane's text at that moment: "read_all | line1 / line2".
    QStringList calls;
    std::shared_ptr<BaseDevice> driver;
    bool service = false;
    static inline bool offer_read_all = true;
    static inline bool fail_reads = false;
    // What every screen says it reads from the meter now.
    static inline Reading reading_now = Reading::Nothing;

private:
    void record(const QString &call)
    {
        calls << call + QStringLiteral(" | ") + log_->toPlainText().split('\n').join(QStringLiteral(" / "));
        if (fail_reads)
            throw std::runtime_error("прибор занят");
    }
    LogPane *log_;
};

class ServiceRecordingScreen : public RecordingScreen {
    Q_OBJECT
public:
    ServiceRecordingScreen(QWidget *parent, std::shared_ptr<BaseDevice> driver)
        : RecordingScreen(parent, std::move(driver))
    {
        service = true;
    }
};

// "▶" on the window, as open_selected_device_gui, and the wait until the
// password, judged on a thread of its own, lets the screen open or not.
inline bool open_when_judged(RootApp &window)
{
    window.open_selected_device_gui();
    return QTest::qWaitFor([&window] { return !window.access_panel->busy(); }, 10000);
}

// The main window on simulated instruments, reached by port name, with
// recording screens (or, with `screens` Real, the program's own); the service
// password is "4321" (with `when_wrong` NotSet, none is set). The platform
// lists `ports`.
struct WindowFixture {
    enum class Screens { Recording, Real };

    explicit WindowFixture(QStringList ports = {},
                           ServicePassword::Verdict when_wrong = ServicePassword::Verdict::Mismatch,
                           Screens screens = Screens::Recording)
        : listed_ports(std::move(ports))
    {
        RecordingScreen::offer_read_all = true;
        RecordingScreen::fail_reads = false;
        RecordingScreen::reading_now = ReaderFrame::Reading::Nothing;
        RootAppParts parts;
        parts.open_port = [this](const QString &port) -> std::shared_ptr<HartLink> {
            // A network server is reached by the program's own opener.
            if (is_network_port(port))
                return open_link(port);
            if (const auto loop = loops.find(port); loop != loops.end()) {
                links << std::make_shared<WatchedLink>(loop->second);
                return links.last();
            }
            const auto it = instruments.find(port);
            if (it == instruments.end())
                throw LinkError("нет такого порта");
            links << std::make_shared<WatchedLink>(it->second);
            return links.last();
        };
        parts.list_ports = [this] { return listed_ports; };
        parts.user_screens = {{DriverClass::Electromag, user_screen<ElectromagDevice, RecordingScreen>()},
                              {DriverClass::Vortex, user_screen<VortexDevice, RecordingScreen>()}};
        parts.service_screens = {
            {DriverClass::Electromag, service_screen<ElectromagExpDevice, ServiceRecordingScreen>()},
            {DriverClass::Vortex, service_screen<VortexExpDevice, ServiceRecordingScreen>()}};
        if (screens == Screens::Real) {
            parts.user_screens = GUI_CLASS_BY_DEVICE();
            parts.service_screens = SERVICE_SCREEN_BY_DEVICE();
        }
        parts.check_password = [this, when_wrong](const QString &typed) {
            if (while_judging)
                while_judging();
            if (when_wrong == ServicePassword::Verdict::NotSet)
                return ServicePassword::Verdict::NotSet;
            return typed == QStringLiteral("4321") ? ServicePassword::Verdict::Match : when_wrong;
        };
        parts.journal = journal;
        parts.open_guide = [this](const QUrl &page) {
            guide_pages << page;
            return guide_opens;
        };
        parts.ask_hartip_key = [this](const HartIpAddress &gateway, QWidget *) {
            keys_asked << gateway.text();
            return key_kept;
        };
        window = std::make_unique<RootApp>(std::move(parts));
    }

    // An instrument on `port`; `serial` sets the last byte of its address.
    std::shared_ptr<sim::Instrument> plug(const QString &port, sim::DeviceKind kind, quint8 serial = 1)
    {
        auto instrument = std::make_shared<sim::Instrument>(kind);
        instrument->state().device_id[2] = static_cast<char>(serial);
        instruments[port] = instrument;
        return instrument;
    }

    // Connects through the port box, as the user does.
    void connect_to(const QString &port)
    {
        window->port_row->choose_port(port);
        connect_and_wait(*window);
    }

    // Connects to `port` and opens the screen, at the service level with the right password.
    void open_screen(const QString &port, bool service)
    {
        connect_to(port);
        if (service) {
            window->access_panel->selector->setCurrentText(ACCESS_SERVICE);
            window->access_panel->on_level_changed();
            window->access_panel->password_entry->setText("4321");
        }
        open_when_judged(*window);
    }

    // Clicks «Журнал изменений…» in the access row and waits until its window
    // has read the journal; nothing when there is no such button or no window.
    JournalWindow *open_journal()
    {
        for (QPushButton *button : window->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Журнал изменений…"))
                button->click();
        JournalWindow *journal = window->journal_window;
        if (!journal || !QTest::qWaitFor([journal] { return !journal->busy(); }, 10000))
            return nullptr;
        return journal;
    }

    RecordingScreen *screen(int index) const
    {
        return qobject_cast<RecordingScreen *>(window->devices.at(static_cast<std::size_t>(index)).gui);
    }

    // The journal of changes the window writes, in a folder of the test's own.
    QTemporaryDir journal_dir;
    std::shared_ptr<WriteJournal> journal = std::make_shared<WriteJournal>(journal_dir.filePath("journal.jsonl"));
    std::map<QString, std::shared_ptr<sim::Instrument>> instruments;
    std::map<QString, std::shared_ptr<sim::Loop>> loops;   // several meters on one port (sim_loop.h)
    QList<std::shared_ptr<WatchedLink>> links;   // every port the window opened, in order
    QList<QUrl> guide_pages;                     // every page of the user guide the window opened
    QStringList keys_asked;                      // every gateway whose key the window asked, "host:port"
    bool key_kept = true;                        // whether the key dialog keeps the key
    bool guide_opens = true;                     // whether a browser shows them
    // Called by each judging of the password, on the thread that judges it.
    std::function<void()> while_judging;
    QStringList listed_ports;
    std::unique_ptr<RootApp> window;
};
