import { describe, expect, it } from "vitest";
import { useState } from "react";
import { fireEvent, render, screen } from "@testing-library/react";
import { ReadingDetailsFields } from "./ReadingDetailsFields";
import { vital } from "../../testing/fake-core";
import type { Reading } from "./reading";

function renderDetails(time: string) {
  const drafts: Reading[] = [];
  function Host() {
    const [draft, setDraft] = useState<Reading>({ ...vital(), time, context: "" });
    drafts.push(draft);
    return <ReadingDetailsFields vital={draft} onChange={setDraft} />;
  }
  render(<Host />);
  return { latest: () => drafts[drafts.length - 1], time: screen.getByLabelText("时间") as HTMLInputElement };
}

describe("reading details fields", () => {
  it("edit the time and context of the draft", () => {
    const { latest, time } = renderDetails("07:05");
    expect(time.value).toBe("07:05");
    fireEvent.change(time, { target: { value: "21:30" } });
    fireEvent.change(screen.getByLabelText("测量情境"), { target: { value: "fasting" } });
    expect(latest()).toMatchObject({ time: "21:30", context: "fasting" });
  });

  it.each([
    // typed, stored, shown after leaving the field
    ["2130", "21:30", "21:30"],
    ["0800", "08:00", "08:00"],
    ["８：００", "08:00", "08:00"],
    ["8点半", "08:30", "08:30"],
    ["晚上9点", "21:00", "21:00"],
    ["", "", ""],
    ["25:00", "25:00", "25:00"],
  ])("a time typed as %j is kept as %j and shows as %j once left", (typed, stored, shown) => {
    const { latest, time } = renderDetails("07:05");
    fireEvent.change(time, { target: { value: typed } });
    expect(time.value).toBe(typed);
    expect(latest().time).toBe(stored);
    fireEvent.blur(time);
    expect(time.value).toBe(shown);
  });
});
