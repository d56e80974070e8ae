// The demo: the whole road on the panel with pictures drawn in code, a portrait one for the
// upright screen and a landscape one for the screen turned 90 degrees.
#include <cstdio>

#include "tools/commands.h"
#include "tools/demo_pictures.h"
#include "tools/messages.h"
#include "tools/send.h"

namespace tools {

namespace {

constexpr int kDirections[] = {0, 90};

}  // namespace

int Demo(const Session& session) {
  OpenPanel panel(session);
  if (panel.result() != Success) return Fail(session, panel.result());
  const Exports& api = session.api;
  PanelDeviceInfo info{};
  if (api.KLAV_GetDeviceInfo(&info, kDevice) == Success) {
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04X:%04X", info.vendorId, info.productId);
    Say(std::string("found panel ") + ids);
  } else {
    Say("found a panel whose device information is unavailable");
  }
  ErrorCode code = api.KLAV_SwitchMode_Dynamic(kDevice);
  if (code != Success) return Fail(session, code);
  for (int degrees : kDirections) {
    code = api.KLAV_SetDirection(degrees, kDevice);
    ImageLimit limit{};
    if (code == Success) code = api.KLAV_GetImageLimit(&limit, kDevice);
    if (code != Success) return Fail(session, code);
    media::Picture picture = MakeDemoPicture(limit.width, limit.height);
    std::string what = std::string(limit.height >= limit.width ? "a portrait" : "a landscape") +
                       " picture for " + std::to_string(degrees) + " degrees";
    int status = SendToPanel(session, what, media::EncodePng(picture), false, limit.limitA);
    if (status != kExitSuccess) return status;
  }
  Say("demo done: the panel stays in dynamic mode at 90 degrees, showing the landscape picture; "
      "`klavctl direction 0` shows the portrait one");
  return kExitSuccess;
}

}  // namespace tools
