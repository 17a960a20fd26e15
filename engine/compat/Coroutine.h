#pragma once
/// The C++20 coroutine library under its standard names.
///
/// Standard libraries that predate C++20's final coroutine header (libc++ 14, which the web build's
/// compiler ships) offer the same types only in <experimental/coroutine>, namespace
/// std::experimental. There the names are brought into namespace std, so that code written against
/// <coroutine> builds unchanged; the compiler then finds the traits and the handle in one namespace.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::noop_coroutine_promise;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
