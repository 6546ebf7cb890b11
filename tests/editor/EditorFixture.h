// An editor window on a list of clip items, under the offscreen platform,
// with scripted message boxes.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <functional>
#include <memory>
#include <string>

#include "EditorWindow.h"
#include "MessageService.h"
#include "SourceItem.h"

namespace clivora::testing {

// Lets events run until `done` or `ms` have passed; returns `done()`.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A file item of `durationUs` with its trim over all of it.
inline std::unique_ptr<SourceItem> FileItem(const std::string& path, std::int64_t durationUs) {
    auto item = std::make_unique<SourceItem>();
    item->SourceFile = path;
    item->DurationUs = durationUs;
    item->TrimEndUs = durationUs;
    item->SourceWidth = 160;
    item->SourceHeight = 120;
    return item;
}

struct EditorFixture {
    SourceItemList list;
    ScriptedMessageService messages;
    std::unique_ptr<EditorWindow> form;

    EditorFixture() { form = std::make_unique<EditorWindow>(list, messages, CLIVORA_PROGRAM_DIR); }
    // Shows the editor on the selected item as the main window's Edit button
    // does, and waits until the first picture is there (or a message came).
    bool Open() {
        form->PrepareShowing("");
        form->show();
        return WaitFor([this] {
            return (form->Activated() && form->PreviewFrame().Width > 0 &&
                    !form->AwaitingPicture()) ||
                   !messages.Messages().empty();
        });
    }
    // Waits until the picture asked for last (an opened source's first
    // picture, or a sought one) has come.
    bool Settled() {
        return WaitFor([this] { return !form->AwaitingPicture(); });
    }
    void Close() { form->close(); }
    bool Red(const QLineEdit* edit) const { return edit->property("invalid").toBool(); }
};

}  // namespace clivora::testing
