/*
 * Restarts an object through a repeating call that OnEnable schedules and OnDisable cancels.
 */
#include "screens/EnableDisable.h"

namespace rg {

EnableDisable::EnableDisable() {
  // The timer calls use this exact name.
  RegisterCall("ObjectOn", &EnableDisable::ObjectOn);
}

void EnableDisable::OnEnable() {
  InvokeRepeating("ObjectOn", startTime, repeatTime);
}

void EnableDisable::OnDisable() {
  CancelInvoke("ObjectOn");
}

void EnableDisable::ObjectOn() {
  objToOnOff->SetActive(false);
  objToOnOff->SetActive(true);
}

}  // namespace rg
