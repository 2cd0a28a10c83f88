#pragma once
// Observers of a published value: every handler runs, on the thread that changed the value, after each
// change. The Qt layer connects its view models here.

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace nerul {

class ChangeSignal {
public:
    using Handler = std::function<void()>;
    using Token = std::uint64_t;

    Token connect(Handler handler) {
        std::lock_guard lock(m_);
        handlers_.emplace_back(++next_, std::move(handler));
        return next_;
    }
    void disconnect(Token token) {
        std::lock_guard lock(m_);
        std::erase_if(handlers_, [&](const auto& h) { return h.first == token; });
    }
    void emit() const {
        std::vector<std::pair<Token, Handler>> copy;
        {
            std::lock_guard lock(m_);
            copy = handlers_;
        }
        for (const auto& [token, handler] : copy)
            handler();
    }

private:
    mutable std::mutex m_;
    std::vector<std::pair<Token, Handler>> handlers_;
    Token next_ = 0;
};

} // namespace nerul
