// runOnLargeStack: a POSIX thread with a large stack; the memory is only reserved, and taken
// from the host as deep runs touch it.
#include "machine/large_stack.hpp"

#include <exception>

#include <pthread.h>

namespace velk {

namespace {

constexpr size_t StackBytes = size_t{512} << 20;

struct Job {
    const std::function<int()>* work;
    int result = 0;
    std::exception_ptr failure;
};

void* runJob(void* argument) {
    auto* job = static_cast<Job*>(argument);
    try {
        job->result = (*job->work)();
    } catch (...) {
        job->failure = std::current_exception();
    }
    return nullptr;
}

} // namespace

int runOnLargeStack(const std::function<int()>& work) {
    Job job{&work, 0, nullptr};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, StackBytes);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, runJob, &job) != 0) {
        pthread_attr_destroy(&attributes);
        return work(); // no thread to be had: the ordinary stack must do
    }
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
    if (job.failure) std::rethrow_exception(job.failure);
    return job.result;
}

} // namespace velk
