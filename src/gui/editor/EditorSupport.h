// What the editor window's files share: the time text of the labels, the
// event pump and the busy section around long work. Only the editor's own
// files include this.
#pragma once

#include <QApplication>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "EditorWindow.h"
#include "TextFormats.h"
#include "WindowShape.h"

namespace clivora::editor_window {

constexpr int kMarkerTop = 272;
constexpr int kClipTop = 291;
constexpr QPoint kEffectPagePos{111, 465};

// Times in the editor to the millisecond: the markers fall between whole
// seconds, and the trimmed output starts and lasts what these say.
inline QString Clock(std::int64_t us) { return QString::fromStdString(PreciseClockText(us)); }

inline void LetEventsRun() { QApplication::processEvents(); }

}  // namespace clivora::editor_window

namespace clivora {

// The window busy while a source opens: hourglass, every direct child
// control disabled (their states remembered), the busy window shown; all
// given back however the work ends.
class EditorWindow::BusySection {
  public:
    explicit BusySection(EditorWindow& window) : window_(window) {
        editor_window::LetEventsRun();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        editor_window::LetEventsRun();
        for (QObject* child : window_.children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (w == nullptr || w == window_.background) continue;
            states_.emplace_back(w, w->isEnabled());
            w->setEnabled(false);
        }
        if (window_.busyWindow) window_.busyWindow(true);
        editor_window::LetEventsRun();
    }
    ~BusySection() {
        QApplication::restoreOverrideCursor();
        for (auto& [w, enabled] : states_) w->setEnabled(enabled);
        editor_window::LetEventsRun();
        if (window_.busyWindow) window_.busyWindow(false);
    }
    BusySection(const BusySection&) = delete;
    BusySection& operator=(const BusySection&) = delete;

  private:
    EditorWindow& window_;
    std::vector<std::pair<QWidget*, bool>> states_;
};

}  // namespace clivora
