/*
 * Keeps one process-wide set of service pointers, replaced whole.
 */
#include "platform/Services.h"

#include "engine/Debug.h"

namespace platform {

namespace {
Services installed;
}

const Services& CurrentServices() {
  // Callers' references see later installs; copy to keep the old set.
  return installed;
}
void InstallServices(const Services& services) {
  installed = services;
  engine::Debug::SetSink(services.log);
}

}  // namespace platform
