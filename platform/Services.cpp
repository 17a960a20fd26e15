#include "platform/Services.h"

namespace platform {

namespace {
Services installed;
}

const Services& CurrentServices() {
  return installed;
}
void InstallServices(const Services& services) {
  installed = services;
}

}  // namespace platform
