#pragma once

#include <QStringList>

#include <deque>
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
  }

  std::vector<MessageRequest> shown;
  std::deque<MsgButton> answers;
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
