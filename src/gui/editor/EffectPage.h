// The twelve effect tabs: each a caption, a numeric field, a slider (the
// value that counts) and a "Restore" button. Slider and field follow each
// other without echo.
#pragma once

#include <QTabWidget>
#include <array>
#include <cstdint>

#include "EffectLevels.h"

class QSlider;
class QSpinBox;
class QPushButton;

namespace clivora {

class EffectPage : public QTabWidget {
    Q_OBJECT

  public:
    explicit EffectPage(QWidget* parent = nullptr);

    // The sliders' values in the order of the item's Effects.
    effects::EffectLevels Levels() const;
    // Sets every slider (each change is announced as the user's would be).
    void SetLevels(const effects::EffectLevels& levels);

    std::array<QSlider*, kEffectCount> sliders{};
    std::array<QSpinBox*, kEffectCount> fields{};
    std::array<QPushButton*, kEffectCount> restoreButtons{};

  signals:
    // A slider moved to `value`.
    void levelChanged(int index, int value);

  private:
    void AddTab(int index, const QString& caption);
    bool writingField_ = false;
};

}  // namespace clivora
