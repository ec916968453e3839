/*
 * Runs a read function on a thread of its own and carries its results back. HandOn queues a call
 * on receiver_, a QObject of the constructing thread, so the call runs in that thread's event
 * loop.
 */
#include "ReaderThread.h"

#include <QMetaObject>
#include <QObject>

#include <exception>

namespace framequill {

ReaderThread::ReaderThread(std::size_t centre, Read read, Failed failed)
    : receiver_(std::make_unique<QObject>()), centre_(centre), failed_(std::move(failed)),
      thread_([this, read = std::move(read)](const std::stop_token& stop) {
          try {
              read(*this, stop);
          } catch (const std::exception& error) {
              HandOn([this, reason = std::string(error.what())] { failed_(reason); });
          }
      }) {}

ReaderThread::~ReaderThread() = default;

void ReaderThread::HandOn(std::function<void()> handOn) {
    QMetaObject::invokeMethod(receiver_.get(), std::move(handOn), Qt::QueuedConnection);
}

} // namespace framequill
