// The editor window's end of its picture source: requests go to the source's
// thread and return at once; each result comes back on the window's thread as
// the `arrived` signal. A result still on its way when this object goes is
// dropped.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PictureSource.h"

namespace clivora {

class EditorPictures : public QObject {
    Q_OBJECT

  public:
    explicit EditorPictures(QObject* parent = nullptr);
    ~EditorPictures() override;

    std::uint64_t Open(std::vector<std::string> names, std::int64_t firstUs) {
        return source_.Open(std::move(names), firstUs);
    }
    std::uint64_t Seek(std::int64_t targetUs, std::int64_t durationUs = 0) {
        return source_.Seek(targetUs, durationUs);
    }
    std::uint64_t Play(std::int64_t dueUs) { return source_.Play(dueUs); }
    void Cancel() { source_.Cancel(); }
    void SetRequestHook(std::function<void()> hook) { source_.SetRequestHook(std::move(hook)); }

  signals:
    void arrived(const clivora::editor::PictureResult& result);

  private:
    editor::PictureSource source_;
};

}  // namespace clivora
