// The sensor program Windows owners run: HWiNFO's shared memory, else LibreHardwareMonitor's
// WMI namespace, else its web server.
#include "show/values/lhm_data.h"
#include "show/values/win32_sources.h"

namespace show {

SensorProgramReading ReadSensorProgram(const std::string& lhmUrl, bool askLhm) {
  SensorProgramReading reading;
  if (AddHwinfoSensors(reading.values, reading.note, reading.cards)) {
    reading.program = "HWiNFO";
    return reading;
  }
  if (!askLhm) return reading;
  if (AddLhmWmiSensors(reading.values, reading.cards)) {
    reading.program = "LibreHardwareMonitor (WMI)";
    return reading;
  }
  const std::optional<std::string> body = FetchLhmData(lhmUrl);
  if (body && AddLhmSensors(*body, reading.values, reading.cards)) {
    reading.program = "LibreHardwareMonitor's web server at " + lhmUrl;
  }
  return reading;
}

std::optional<std::string> RunningSensorProgram() {
  return ReadSensorProgram(LhmUrlFromEnvironment()).program;
}

}  // namespace show
