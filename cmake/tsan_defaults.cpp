// Compiled into every program of a ThreadSanitizer build.
//
// The packaged Cyclone DDS is not instrumented, so the sanitizer sees its calls into the C library
// but not the atomic reference counts that order them. Only functions that never lead to a listener
// are named here: suppressing the library as a whole would hide the races of our own handlers.

extern "C" const char* __tsan_default_suppressions() {
  return "race:^ddsrt_mutex_lock$\n"
         "race:^ddsrt_mutex_destroy$\n"
         "race:^ddsrt_recvmsg$\n"
         "race:^ddsrt_sendmsg$\n"
         "race:^unref_addrset$\n"
         // Its index of entities compares their ids and topic names, which its "gc" thread frees
         // once an atomic counter shows that no thread is looking. Our own code calls no strcmp.
         "race:^ddsrt_avl_lookup\n"
         "race:_strcmp$\n"
         // Ours, called by Cyclone when the count of a sample reaches zero.
         "race:free_serdata\n";
}

// A suppression can only match an earlier access whose stack is still remembered.
extern "C" const char* __tsan_default_options() { return "history_size=7"; }
