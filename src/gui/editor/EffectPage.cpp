/*
 * Builds one tab per effect and keeps its number field and slider in step. The slider holds the
 * value. A typed number goes to the slider, whose change handler writes the accepted value back to
 * the field and emits levelChanged. Restore and SetLevels also go through the sliders, so a change
 * takes the same path whatever caused it.
 */
#include "EffectPage.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <cmath>

namespace clivora {

namespace {

// Pairs an effect's slot in the item's Effects with its caption. The caption is only marked for
// translation here, under the class's own context, so that tr() in the constructor finds it at run
// time.
struct TabInfo {
    EffectIndex index;
    const char* caption;
};

// Tab order (the item's Effects have another order).
constexpr std::array<TabInfo, kEffectCount> kTabs{{
    {kBrightness, QT_TRANSLATE_NOOP("clivora::EffectPage", "Brightness")},
    {kContrast, QT_TRANSLATE_NOOP("clivora::EffectPage", "Contrast")},
    {kSaturation, QT_TRANSLATE_NOOP("clivora::EffectPage", "Saturation")},
    {kMosaic, QT_TRANSLATE_NOOP("clivora::EffectPage", "Mosaic")},
    {kBlur, QT_TRANSLATE_NOOP("clivora::EffectPage", "Blur")},
    {kSharpen, QT_TRANSLATE_NOOP("clivora::EffectPage", "Sharpen")},
    {kEmboss, QT_TRANSLATE_NOOP("clivora::EffectPage", "Emboss")},
    {kNoise, QT_TRANSLATE_NOOP("clivora::EffectPage", "Noise")},
    {kOldFilm, QT_TRANSLATE_NOOP("clivora::EffectPage", "Old Film")},
    {kRed, QT_TRANSLATE_NOOP("clivora::EffectPage", "Red")},
    {kGreen, QT_TRANSLATE_NOOP("clivora::EffectPage", "Green")},
    {kBlue, QT_TRANSLATE_NOOP("clivora::EffectPage", "Blue")},
}};

}  // namespace

EffectPage::EffectPage(QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("effectPage"));
    // All twelve captions whole side by side: a tighter tab, never an
    // elided caption (scroll buttons if a font still makes them too wide).
    setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 4px; font: 11px 'DejaVu Sans'; }"));
    tabBar()->setElideMode(Qt::ElideNone);
    tabBar()->setUsesScrollButtons(true);
    for (const TabInfo& tab : kTabs) AddTab(tab.index, tr(tab.caption));
}

void EffectPage::AddTab(int index, const QString& caption) {
    auto* page = new QWidget(this);
    auto* label = new QLabel(caption + QStringLiteral("："), page);
    label->setGeometry(10, 14, 90, 20);
    auto* field = new QSpinBox(page);
    field->setRange(-255, 255);
    field->setGeometry(100, 12, 64, 24);
    auto* slider = new QSlider(Qt::Horizontal, page);
    const effects::EffectRange range = effects::kEffectRanges[static_cast<std::size_t>(index)];
    // The range is set before the signals are connected, so a value shifted by it is not announced
    // as a level change.
    slider->setRange(range.Low, range.High);
    slider->setGeometry(176, 14, 300, 20);
    auto* restore = new QPushButton(tr("Restore"), page);
    restore->setGeometry(490, 10, 80, 26);
    field->setObjectName(QStringLiteral("effectField%1").arg(index));
    slider->setObjectName(QStringLiteral("effectSlider%1").arg(index));
    // The slot is the effect index, not the tab position, so the tabs can be reordered without
    // disturbing Levels() and SetLevels().
    fields[static_cast<std::size_t>(index)] = field;
    sliders[static_cast<std::size_t>(index)] = slider;
    restoreButtons[static_cast<std::size_t>(index)] = restore;

    connect(slider, &QSlider::valueChanged, this, [this, index, field](int value) {
        // While this is set, the field's own valueChanged does not write back to the slider.
        writingField_ = true;
        field->setValue(value);
        writingField_ = false;
        emit levelChanged(index, value);
    });
    // Every field takes typing the same way, Old Film's too.
    connect(field, &QSpinBox::valueChanged, this, [this, slider](int value) {
        if (!writingField_) slider->setValue(value);
    });
    connect(restore, &QPushButton::clicked, this, [slider] { slider->setValue(0); });
    addTab(page, caption);
}

effects::EffectLevels EffectPage::Levels() const {
    effects::EffectLevels levels{};
    for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = sliders[i]->value();
    return levels;
}

// A slider already at its level emits nothing. The others emit levelChanged one by one, so a
// listener that calls Levels() meanwhile sees later sliders still at their old values.
void EffectPage::SetLevels(const effects::EffectLevels& levels) {
    for (std::size_t i = 0; i < levels.size(); ++i) sliders[i]->setValue(levels[i]);
}

}  // namespace clivora
