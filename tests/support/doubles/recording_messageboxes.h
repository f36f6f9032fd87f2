#pragma once

#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

#include "platform/messagebox.h"

namespace platform {

// Records every box and answers from a script (the default button once the script is empty).
class RecordingMessageBoxes : public MessageBoxes {
public:
  MsgButton show(const MessageRequest& request) override;
  void queueAnswer(MsgButton answer) { answers.push_back(answer); }
  QStringList texts() const;
  void clear() {
    shown.clear();
    answers.clear();
    onShow = {};
  }

  std::vector<MessageRequest> shown;
  std::deque<MsgButton> answers;
  // Called as each box is shown, for what a test must see at that moment (the cursor).
  std::function<void(const MessageRequest&)> onShow;
};

// Installs a recorder for the lifetime of this object.
class ScopedMessageRecorder {
public:
  ScopedMessageRecorder() { setMessageBoxes(&recorder); }
  ~ScopedMessageRecorder() { setMessageBoxes(nullptr); }
  ScopedMessageRecorder(const ScopedMessageRecorder&) = delete;
  ScopedMessageRecorder& operator=(const ScopedMessageRecorder&) = delete;
  RecordingMessageBoxes recorder;
};

} // namespace platform
