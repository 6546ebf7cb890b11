#include "EditorPictures.h"

#include <memory>

namespace clivora {

EditorPictures::EditorPictures(QObject* parent)
    : QObject(parent), source_([this](editor::PictureResult&& result) {
          // Queued to this object: Qt drops it should the object be gone
          // before the window's thread gets to it.
          auto shared = std::make_shared<editor::PictureResult>(std::move(result));
          QMetaObject::invokeMethod(
              this, [this, shared] { emit arrived(*shared); }, Qt::QueuedConnection);
      }) {}

// The source (a member) stops its thread before the object's queued results
// are removed.
EditorPictures::~EditorPictures() = default;

}  // namespace clivora
