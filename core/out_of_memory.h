// Running out of memory is a failure like any other: reported in words, never an abort.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

#include "failure_words.h"

namespace quorvel {

// Runs work, which returns whether it succeeded; when memory runs out inside it (std::bad_alloc,
// or a length no container can hold), returns false with *err kNotEnoughMemory instead.
template <typename Work>
bool unlessOutOfMemory(std::string* err, Work&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  if (err) *err = kNotEnoughMemory;
  return false;
}

}  // namespace quorvel
