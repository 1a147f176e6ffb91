#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

// A typed event: handlers run synchronously, in subscription order, inside
// Raise. A handler added during a Raise is first called by the next Raise; one
// removed during a Raise is not called after its removal.
template <class... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token Add(Handler handler) {
        const Token token = nextToken_++;
        // While raising, the running handler lives in handlers_: it must not move.
        (raising_ > 0 ? added_ : handlers_).push_back({token, std::move(handler)});
        return token;
    }

    void Remove(Token token) {
        for (auto* list : {&handlers_, &added_}) {
            for (Entry& entry : *list) {
                if (entry.token == token) {
                    entry.token = 0;
                }
            }
        }
        if (raising_ == 0) {
            Compact();
        }
    }

    void Raise(Args... args) {
        ++raising_;
        const std::size_t count = handlers_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (handlers_[i].token != 0) {
                handlers_[i].handler(args...);
            }
        }
        if (--raising_ == 0) {
            Compact();
        }
    }

    std::size_t HandlerCount() const {
        std::size_t n = 0;
        for (const auto* list : {&handlers_, &added_}) {
            for (const Entry& entry : *list) {
                n += entry.token != 0 ? 1 : 0;
            }
        }
        return n;
    }

  private:
    struct Entry {
        Token token;
        Handler handler;
    };
    void Compact() {
        std::erase_if(handlers_, [](const Entry& e) { return e.token == 0; });
        for (Entry& entry : added_) {
            if (entry.token != 0) {
                handlers_.push_back(std::move(entry));
            }
        }
        added_.clear();
    }

    std::vector<Entry> handlers_;
    std::vector<Entry> added_;
    Token nextToken_ = 1;
    int raising_ = 0;
};

}  // namespace engine
