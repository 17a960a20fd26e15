/* Preloaded into the sanitized window smoke run only: libraries loaded at run time (the GL driver,
 * X extensions) stay mapped until the process ends, so the leak report at exit can still name the
 * library a leak comes from and lsan.supp can suppress it by that name. A closed library is never
 * reused here, so keeping it mapped changes nothing else. */
#include <dlfcn.h>

int dlclose(void* handle) {
  (void)handle;
  return 0;
}
