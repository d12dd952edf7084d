// A growable byte buffer for text that may become very large (a log's rows, one giant line):
// it grows through realloc, which for a large buffer moves pages instead of copying bytes, so
// growing never needs the old and the new buffer at once. std::string would: a 64 MiB line
// then costs 128 MiB for a moment.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel {

class TextBuffer {
 public:
  TextBuffer() = default;
  ~TextBuffer() { std::free(data_); }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  TextBuffer(TextBuffer&& other) noexcept { swap(other); }
  TextBuffer& operator=(TextBuffer&& other) noexcept {
    TextBuffer gone(std::move(*this));
    swap(other);
    return *this;
  }

  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  char operator[](size_t i) const { return data_[i]; }
  std::string_view view(size_t from = 0) const {
    return from >= size_ ? std::string_view() : std::string_view(data_ + from, size_ - from);
  }

  // Appends bytes. Throws std::bad_alloc when the buffer cannot grow.
  void append(const char* bytes, size_t count) {
    if (count == 0) return;
    if (capacity_ - size_ < count) grow(size_ + count);
    std::memcpy(data_ + size_, bytes, count);
    size_ += count;
  }
  void append(std::string_view text) { append(text.data(), text.size()); }
  void push_back(char c) {
    if (size_ == capacity_) grow(size_ + 1);
    data_[size_++] = c;
  }
  // Cuts the text to count bytes (count <= size()).
  void truncate(size_t count) { size_ = count < size_ ? count : size_; }
  void clear() { size_ = 0; }
  // Room for bytes in all without growing. Throws std::bad_alloc.
  void reserve(size_t bytes) {
    if (bytes > capacity_) resize(bytes);
  }
  // Gives back the room beyond the text.
  void shrinkToFit() {
    if (capacity_ > size_) resize(size_);
  }
  void swap(TextBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  void grow(size_t needed) {
    size_t next = capacity_ + capacity_ / 2;
    resize(next > needed ? next : (needed < 64 ? 64 : needed));
  }
  void resize(size_t capacity) {
    if (capacity == 0) {
      std::free(data_);
      data_ = nullptr;
      capacity_ = 0;
      return;
    }
    void* moved = std::realloc(data_, capacity);
    if (!moved) throw std::bad_alloc();
    data_ = static_cast<char*>(moved);
    capacity_ = capacity;
  }

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace quorvel
