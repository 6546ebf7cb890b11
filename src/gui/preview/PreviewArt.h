// Button pictures of the preview: strips of four frames (normal, hovered,
// pressed, disabled) in the program's dark look.
#pragma once

#include <QImage>
#include <QSize>

namespace clivora::art {

enum class PreviewIcon { Play, Pause, Stop, Sound, Mute, Camera, Menu };

QImage PreviewButton(QSize frame, PreviewIcon icon);

}  // namespace clivora::art
