import { useEffect, useState } from "react";
import { runCommand } from "../../lib/api/run-command";
import type { VitalSign } from "../../types";
import { LatestMeasurements } from "./LatestMeasurements";
import { todayLocal } from "../../lib/dates";

/** The dashboard's latest values of `memberId`, loaded here; nothing while none are known. */
export function LatestVitalsPanel(props: { memberId: string }) {
  const { memberId } = props;
  const [readings, setReadings] = useState<{ memberId: string; list: VitalSign[] } | null>(null);

  useEffect(() => {
    if (memberId === "") return;
    let current = true;
    runCommand("get_vitals", { memberId })
      .then((list) => current && setReadings({ memberId, list }))
      .catch(() => {
        // A failed load shows nothing; the summary cards still stand.
      });
    return () => {
      current = false;
    };
  }, [memberId]);

  if (!readings || readings.memberId !== memberId) return null;
  return <LatestMeasurements readings={readings.list} today={todayLocal()} />;
}
