#pragma once
// The pages a Teams sign-in meets, served on 127.0.0.1: an identity platform's authorize page that
// answers as the mode in its query says (a redirect with a code, a wrong state or an error, a code
// on another host, pop-ups, error statuses, a page to stay on), and a redirect URI that counts what
// reaches it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>

#include "services/teams/SignInPrompt.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempFolder.h"

inline constexpr const char* kState = "st-Z9_x";
inline constexpr const char* kCode = "0.AXk-code/with+odd=chars";

class SignInPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        refused_.stop();
        redirect_.server().set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
            ++redirectHits_;
            return httplib::Server::HandlerResponse::Unhandled;
        });
        redirect_.start();
        redirectUri_ = redirect_.base() + "/auth";
        // The authorize page answers as the mode in its query says.
        idp_.server().Get("/authorize", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string mode = req.get_param_value("mode");
            const std::string state = req.get_param_value("state");
            const std::string code = httplib::detail::encode_query_param(kCode);
            ++authorizeHits_;
            if (mode == "good")
                res.set_redirect(redirectUri_ + "?code=" + code + "&state=" + state + "&session_state=s1");
            else if (mode == "wrong-state")
                res.set_redirect(redirectUri_ + "?code=" + code + "&state=other&session_state=s1");
            else if (mode == "error")
                res.set_redirect(redirectUri_ + "?error=access_denied&state=" + state);
            else if (mode == "other-host")
                res.set_redirect("http://localhost:" + std::to_string(idp_.port()) + "/landing?code=" + code +
                                 "&state=" + state);
            else if (mode == "popup")
                res.set_content("<html><body><script>window.open('/child');</script>main</body></html>",
                                "text/html");
            else if (mode == "missing" || mode == "broken") {
                res.status = mode == "missing" ? 404 : 500;
                res.set_content("<html><body>the identity platform's error page</body></html>", "text/html");
            } else if (mode == "popup-missing")
                res.set_content("<html><body><script>window.open('/nowhere');</script>main</body></html>",
                                "text/html");
            else if (mode == "popup-refused")
                res.set_content("<html><body><script>window.open('" + refused_.base() +
                                    "/child');</script>main</body></html>",
                                "text/html");
            else
                res.set_content("<html><body>sign in here</body></html>", "text/html");
        });
        idp_.server().Get("/landing", [this](const httplib::Request&, httplib::Response& res) {
            ++landingHits_;
            res.set_content("<html><body>landing</body></html>", "text/html");
        });
        idp_.server().Get("/child", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body>child</body></html>", "text/html");
        });
        idp_.server().Get("/nowhere", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html><body>no such page</body></html>", "text/html");
        });
        idp_.start();
    }

    SignInRequest request(const std::string& mode) const {
        return {idp_.base() + "/authorize?mode=" + mode + "&state=" + kState, redirectUri_, kState};
    }

    static bool ready(const std::future<std::optional<std::string>>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    TempFolder folder_;
    LoopbackServer idp_;
    LoopbackServer redirect_;
    // Bound and never started, then stopped: a port on which nothing answers.
    LoopbackServer refused_;
    std::string redirectUri_;
    std::atomic<int> redirectHits_{0};
    std::atomic<int> landingHits_{0};
    std::atomic<int> authorizeHits_{0};
};
