#pragma once
// The desktop's cameras through Qt Multimedia: the device list of
// QMediaDevices, one QCamera per bound device whose frames reach a
// QVideoSink and leave it as bytes in the format the device delivers.
#include "imaging/camera/TVideoSample.h"

class QtVideoBackend : public TVideoBackend {
 public:
  QStringList devices() override;
  std::unique_ptr<TVideoDriver> bind(int index) override;
};
