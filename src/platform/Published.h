#pragma once

#include "platform/Cancellable.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// A published property of an observable object, as those who watch it see it: its value and its
// subscriptions. Every assignment, an equal value included, first signals the owner's will-change,
// then hands the new value to the subscribers, and only then stores it: subscribers work with the
// emitted value, not with the property. All of it happens inside set(), synchronously; a view that
// reads the property waits for the next turn of the event loop (RefreshCoalescer) and then sees the
// stored value.
template<typename T>
class PublishedValue {
public:
    using Subscriber = std::function<void(const T &)>;

    explicit PublishedValue(T initial = T{}, std::function<void()> willChange = {})
        : m_value(std::move(initial))
        , m_willChange(std::move(willChange))
        , m_subscribers(std::make_shared<Subscribers>()) {}
    PublishedValue(const PublishedValue &) = delete;
    PublishedValue &operator=(const PublishedValue &) = delete;

    const T &value() const { return m_value; }
    const T &operator()() const { return m_value; }

    // The subscriber receives the current value at once, then every publication.
    [[nodiscard]] Cancellable subscribe(Subscriber subscriber) const {
        const std::uint64_t id = ++m_subscribers->lastId;
        m_subscribers->map.emplace(id, subscriber);
        std::weak_ptr<Subscribers> weak = m_subscribers;
        Cancellable token([weak, id] {
            if (const auto subscribers = weak.lock())
                subscribers->map.erase(id);
        });
        subscriber(m_value);
        return token;
    }

protected:
    ~PublishedValue() = default;

    void set(T newValue) {
        if (m_willChange)
            m_willChange();
        // Subscribers may subscribe or cancel while they are called: walk a snapshot of the ids
        // and skip those that went away.
        const std::shared_ptr<Subscribers> subscribers = m_subscribers;
        std::vector<std::uint64_t> ids;
        ids.reserve(subscribers->map.size());
        for (const auto &entry : subscribers->map)
            ids.push_back(entry.first);
        for (const std::uint64_t id : ids) {
            const auto it = subscribers->map.find(id);
            if (it == subscribers->map.end())
                continue;
            const Subscriber subscriber = it->second;
            subscriber(newValue);
        }
        m_value = std::move(newValue);
    }

    // An in-place change of the value: one publication, like an assignment.
    template<typename Mutator>
    void modify(Mutator &&mutator) {
        T copy = m_value;
        std::forward<Mutator>(mutator)(copy);
        set(std::move(copy));
    }

private:
    struct Subscribers {
        std::map<std::uint64_t, Subscriber> map;
        std::uint64_t lastId = 0;
    };

    T m_value;
    std::function<void()> m_willChange;
    std::shared_ptr<Subscribers> m_subscribers;
};

// A published property that only its Owner sets, so that the owner stays the one writer of its
// state.
template<typename T, typename Owner = void>
class Published final : public PublishedValue<T> {
public:
    using PublishedValue<T>::PublishedValue;

private:
    friend Owner;
    using PublishedValue<T>::set;
    using PublishedValue<T>::modify;
};

// A published property that anyone sets.
template<typename T>
class Published<T, void> final : public PublishedValue<T> {
public:
    using PublishedValue<T>::PublishedValue;
    using PublishedValue<T>::set;
    using PublishedValue<T>::modify;
};
