// Runs the program's start-up chain and parameter screen on a real display and saves
// PNGs of the screen and of the store picker for layout review. Used by
// scripts/screenshots; the program folder and the output folder are its arguments.
#include "base/program_paths.h"
#include "base/ui_hooks.h"
#include "params/fm_zpx0417.h"
#include "params/gui_fonts.h"
#include "params/gui_ui_hooks.h"
#include "startup/main_sequence.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

namespace {

void saveScreen(const QString& file) {
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    if (!shot.save(file))
        std::fprintf(stderr, "cannot save %s\n", qPrintable(file));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM_FOLDER OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    zpx::setProgramLocation(QString::fromLocal8Bit(argv[1]), QStringLiteral("ZPX0417"));
    zpx::installFontSubstitutions();
    zpx::GuiUiHooks hooks;
    zpx::setUiHooks(&hooks);

    std::unique_ptr<zpx::FmZPX0417> form;
    if (!zpx::sub_Main([&]() -> zpx::StartupForm& {
            form = std::make_unique<zpx::FmZPX0417>();
            return *form;
        }))
        return 1;

    // The picker is modal: shoot it from a timer while it runs, with some stores ticked.
    auto* pickerShot = new QTimer(&app);
    QObject::connect(pickerShot, &QTimer::timeout, [&] {
        QWidget* picker = QApplication::activeModalWidget();
        if (!picker)
            return;
        pickerShot->stop();
        if (auto* list = picker->findChild<QTreeWidget*>(QStringLiteral("fgList"))) {
            for (int i = 0; i < list->topLevelItemCount() && i < 2; ++i)
                if (QTreeWidgetItem* store = list->topLevelItem(i)->child(0))
                    emit list->itemClicked(store, 1);
        }
        QTimer::singleShot(800, [picker, outDir] {
            saveScreen(outDir + QStringLiteral("/store-picker.png"));
            picker->grab().save(outDir + QStringLiteral("/store-picker-window.png"));
            QMetaObject::invokeMethod(picker, "reject");
        });
    });
    QTimer::singleShot(1500, [&] {
        saveScreen(outDir + QStringLiteral("/main-screen.png"));
        form->grab().save(outDir + QStringLiteral("/main-screen-window.png"));
        pickerShot->start(50);
        form->findChild<QPushButton*>(QStringLiteral("cmdSelectStore"))->click();
        QTimer::singleShot(300, &app, &QApplication::quit);
    });
    return app.exec();
}
