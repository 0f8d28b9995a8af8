// Times ranking reports on the desktop as a clerk meets them: the real parameter
// screen, the real status line with its beeps and pauses, from the click on a report
// button to the preview on the screen. Prints one line per report with the seconds,
// the status-line pauses and the beeps.
//
// Usage: desktop_reports_bench "HEAD-OFFICE CONNECTION" FROM TO [BUTTON…]
//   (default buttons: cmdPrintByGroupS cmdPrintByGroup)
#include "base/globals.h"
#include "data/connection.h"
#include "data/dialect.h"
#include "data/program_connections.h"
#include "gui_report_host.h"
#include "params/ui/fm_zpx0417.h"
#include "params/ui/gui_ui_hooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The desktop's own hooks, counting what the status line asks of them.
class CountingGuiHooks : public zpx::GuiUiHooks {
public:
    void beep() override {
        ++beeps;
        GuiUiHooks::beep();
    }
    void pause(int milliseconds) override {
        ++pauses;
        GuiUiHooks::pause(milliseconds);
    }
    int beeps = 0;
    int pauses = 0;
};

template <typename T> T& control(QWidget& parent, const char* name) {
    T* w = parent.findChild<T*>(QString::fromLatin1(name));
    if (!w) {
        std::fprintf(stderr, "no control %s\n", name);
        std::exit(2);
    }
    return *w;
}

// Runs `act` on the next modal window once it is shown, however long that takes.
void whenModal(std::function<void(QWidget&)> act) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(*modal);
        }
    });
    timer->start(5);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: desktop_reports_bench CONNECTION FROM TO [BUTTON...]\n");
        return 64;
    }
    const zpx::ProgramConnectionsScope connections;
    CountingGuiHooks hooks;
    zpx::setUiHooks(&hooks);
    if (!zpx::ConnectADO(args[0], zpx::gCNT)) {
        std::fprintf(stderr, "cannot connect\n");
        return 2;
    }
    zpx::basADODB_SetDBType();
    zpx::gAPID = QStringLiteral("QJ");
    QStringList buttons = args.mid(3);
    if (buttons.isEmpty())
        buttons = {QStringLiteral("cmdPrintByGroupS"), QStringLiteral("cmdPrintByGroup")};

    zpx::FmZPX0417 form;
    zpx::installReportButtons(form);
    form.show();
    control<QLineEdit>(form, "txtDateB").setText(args[1]);
    control<QLineEdit>(form, "txtDateE").setText(args[2]);
    control<QCheckBox>(form, "chkQryAllType").setChecked(true);
    whenModal([](QWidget& picker) {
        control<QCheckBox>(picker, "chkSelectStoreAll").click();
        control<QPushButton>(picker, "cmdOK").click();
    });
    control<QPushButton>(form, "cmdSelectStore").click();

    for (const QString& button : buttons) {
        const int pausesBefore = hooks.pauses;
        const int beepsBefore = hooks.beeps;
        QElapsedTimer clock;
        qint64 shownAfter = -1;
        whenModal([&](QWidget& preview) {
            shownAfter = clock.elapsed();
            preview.close();
        });
        clock.start();
        control<QPushButton>(form, button.toLatin1().constData()).click();
        std::printf("%-18s %8.1f s  %5d pauses  %5d beeps\n", button.toLatin1().constData(),
                    shownAfter / 1000.0, hooks.pauses - pausesBefore, hooks.beeps - beepsBefore);
        std::fflush(stdout);
    }
    zpx::setUiHooks(nullptr);
    return 0;
}
