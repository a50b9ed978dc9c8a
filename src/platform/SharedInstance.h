#pragma once

#include <QtGlobal>

#include <functional>
#include <utility>

// A process-wide instance, made on first use by the maker that the composition root installs and
// never destroyed: it lives as long as the process. A use before the maker is installed is a
// programming error.
template<typename T>
class SharedInstance final {
public:
    using Maker = std::function<T *()>;

    SharedInstance() = delete;

    static void setMaker(Maker maker) { state().maker = std::move(maker); }

    static T *get() {
        State &current = state();
        if (!current.instance) {
            if (!current.maker)
                qFatal("A process-wide instance was used before the program installed its maker.");
            current.instance = current.maker();
        }
        return current.instance;
    }

private:
    struct State {
        Maker maker;
        T *instance = nullptr;
    };

    static State &state() {
        static State shared;
        return shared;
    }
};
