/*
 * Stores each box first, then runs onShow, then takes the answer, so the callback can inspect the
 * box and still queue the answer to it.
 */
#include "support/doubles/recording_messageboxes.h"

namespace platform {

MsgButton RecordingMessageBoxes::show(const MessageRequest& request) {
  shown.push_back(request);
  if (onShow) {
    onShow(request);
  }
  if (answers.empty()) {
    return request.defaultButton;
  }
  const MsgButton answer = answers.front();
  answers.pop_front();
  return answer;
}

QStringList RecordingMessageBoxes::texts() const {
  QStringList result;
  for (const auto& request : shown) {
    result << request.text;
  }
  return result;
}

} // namespace platform
