// Containers for secrets (passphrases, private key files, decrypted key
// material) whose memory is overwritten with zeros whenever it is released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <openssl/crypto.h>

namespace vintu::libs::ssh {

// An allocator that wipes each block before handing it back, so that a
// secret leaves no copy behind when its container grows, shrinks or dies.
template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) {}
  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) {
    OPENSSL_cleanse(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const {
    return true;
  }
};

using SecretBytes = std::vector<uint8_t, WipingAllocator<uint8_t>>;

// Text of a secret. Short strings live inside the object itself, where the
// allocator cannot wipe them, so NewSecretString reserves a heap block first:
// build secrets only from a string made by it.
using SecretString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

inline SecretString NewSecretString(std::size_t capacity = 128) {
  SecretString s;
  s.reserve(capacity);
  return s;
}

}  // namespace vintu::libs::ssh
