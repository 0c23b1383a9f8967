/*
 * Holds one process-wide translation function as a shared pointer behind a mutex; callers copy the
 * pointer under the lock and call it after releasing it.
 */
#include "model/Translator.h"

#include <memory>
#include <mutex>

namespace trel {

namespace {

std::mutex gTranslateMutex;
std::shared_ptr<const TTranslateFn> gTranslateFn;

}  // namespace

void SetTranslateFn(TTranslateFn Fn) {
  auto next = Fn ? std::make_shared<const TTranslateFn>(std::move(Fn)) : nullptr;
  std::lock_guard guard(gTranslateMutex);
  gTranslateFn = std::move(next);
}

std::string TranslateText(std::string_view Text) {
  std::shared_ptr<const TTranslateFn> fn;
  {
    std::lock_guard guard(gTranslateMutex);
    fn = gTranslateFn;
  }
  // Running outside the lock, a slow translation never blocks SetTranslateFn, and the copied
  // pointer keeps a replaced function alive until the call returns.
  return fn ? (*fn)(Text) : std::string(Text);
}

}  // namespace trel
