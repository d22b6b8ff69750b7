/*
 * Registers the central service's two commands on a SampleForum and answers them. The check-in
 * records a forum id in the database and may hand back affiliate values from the forum's options.
 * The report stores a reply the client could not read, then logs it. Each handler reads its fields
 * from the SampleCall and returns a SampleReply.
 */
#include "CentralCommands.h"

#include "SampleCall.h"
#include "SampleForum.h"

#include "kit/base/Log.h"

namespace sample {

void CentralCommands::install(SampleForum& forum)
{
    forum.registerCentralCommand("p", &CentralCommands::checkIn);
    forum.registerCentralCommand("report_unparsable", &CentralCommands::reportUnparsable);
}

SampleReply CentralCommands::checkIn(SampleCall& call)
{
    const auto forumID = call.integer("forumid");
    if (!forumID) {
        return SampleReply::failure("Unknown forum.");
    }
    call.database().saveCheckIn(*forumID);
    const auto& options = call.forum().options();
    kit::Value data = kit::Value::object();
    // Both the sub id and the key must be set. With either one empty the check-in still succeeds,
    // but with an empty data object.
    if (!options.affiliateSubID.empty() && !options.affiliateKey.empty()) {
        data.set("vigsubid", options.affiliateSubID);
        data.set("vigapi", options.affiliateKey);
    }
    return SampleReply::success(std::move(data));
}

SampleReply CentralCommands::reportUnparsable(SampleCall& call)
{
    if (!call.has("url")) {
        return SampleReply::failure("The report names no address.");
    }
    SampleUnparsableReport report;
    report.url = call.field("url");
    if (call.has("postdata")) {
        report.postdata = call.field("postdata");
    }
    // Unlike url and postdata, these fields are read with no presence check, so whatever field
    // gives for an absent name is stored as it is.
    report.response = call.field("response");
    report.version = call.field("version");
    report.appname = call.field("appname");
    report.status = call.field("status");
    call.database().saveUnparsableReport(report);
    kit::Log::info("sample forum: a client reported an unreadable reply from " + report.url
        + (report.status.empty() ? std::string() : " (HTTP status " + report.status + ")"));
    return SampleReply::success();
}

}
