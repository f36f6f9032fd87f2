#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

// A short animation clip shown in a small box, known by the file name it has always had
// ("The_reader_write.avi" ...). The program draws the clips itself, frame by frame, so nothing has
// to be found on disk for the card dialog to show progress.
class TAnimate : public QWidget {
  Q_OBJECT
public:
  // `repetitions` 0 plays until stopped; a stopped clip rests on `stopFrame`.
  TAnimate(const QString& fileName, int repetitions, int stopFrame, QWidget* parent = nullptr);

  const QString& FileName() const { return fileName_; }
  int FrameCount() const { return frameCount_; }
  int Frame() const { return frame_; }
  bool Active() const { return timer_.isActive(); }

  // Plays from the first frame.
  void Play();
  // Stops on the stop frame; no Stopped notice.
  void Stop();
  // Plays the remaining repetitions to their end at once, as if the time had passed.
  void Finish();

  static constexpr int FrameInterval = 70; // ms

Q_SIGNALS:
  // The clip played its repetitions and ended on its own.
  void Stopped();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void Advance();

  QString fileName_;
  int repetitions_;
  int stopFrame_;
  int frameCount_;
  int frame_ = 0;
  int played_ = 0;
  QTimer timer_;
};
