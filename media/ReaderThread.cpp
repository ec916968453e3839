/*
 * Runs a reader function on a std::jthread and carries its results back by queuing lambdas on a
 * QObject made here, so they run on the event loop of the thread that built this object. The
 * reader pulls runs through NextRun and posts results through HandOn.
 */
#include "media/ReaderThread.h"

#include "media/ReadingOrder.h"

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
              // The message is copied into the lambda because the exception is gone before the
              // queued call runs.
              HandOn([this, reason = std::string(error.what())] { failed_(reason); });
          }
      }) {}

// thread_ goes first, being declared last: the jthread asks for a stop and joins. Then receiver_
// goes, and Qt drops the calls still queued on it.
ReaderThread::~ReaderThread() = default;

std::optional<std::pair<std::size_t, std::size_t>> ReaderThread::NextRun(ReadingOrder& order,
                                                                         const std::stop_token& stop) {
    if (stop.stop_requested())
        return std::nullopt;
    // centre_ is read once, so the comparison and CentreOn use the same value even while another
    // thread moves it.
    if (const std::size_t centre = Centre(); centre != order.Centre())
        order.CentreOn(centre);
    return order.Next();
}

void ReaderThread::HandOn(std::function<void()> handOn) {
    QMetaObject::invokeMethod(receiver_.get(), std::move(handOn), Qt::QueuedConnection);
}

} // namespace framequill
