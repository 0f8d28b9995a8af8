/*
 * Turns the exception now being handled into a number and description by rethrowing it and
 * catching it by kind; with none being handled the result is number 0 and an empty description.
 */
#include "failure.h"

#include <exception>
#include <new>

namespace zpx {

FailureInfo currentFailure() {
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return {};
    try {
        std::rethrow_exception(current);
    } catch (const Failure& f) {
        return {f.number(), f.description()};
    } catch (const std::bad_alloc&) {
        return {ErrNo::OutOfMemory, QStringLiteral("Out of memory")};
    } catch (const std::exception& e) {
        return {ErrNo::Internal, QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return {ErrNo::Internal, QStringLiteral("Unknown failure")};
    }
}

} // namespace zpx
